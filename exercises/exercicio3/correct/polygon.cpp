// The square as a GL_POLYGON in place of GL_QUADS: one colour, so the
// way it is split into triangles does not show.

#include <GL/glut.h>

static bool clicou = false;

static void desenha()
{
    if (clicou)
        glClearColor(0.0f, 0.5f, 0.0f, 0.0f);
    else
        glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_POLYGON);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glutSwapBuffers();
}

static void mouse(int botao, int estado, int, int)
{
    if (botao == GLUT_LEFT_BUTTON && estado == GLUT_DOWN) {
        clicou = true;
        glutPostRedisplay();
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(300, 300);
    glutCreateWindow("GLUT: Exercicio 3");
    glutDisplayFunc(desenha);
    glutMouseFunc(mouse);
    glutMainLoop();
    return 0;
}
