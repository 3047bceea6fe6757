// The square drawn by glRectf, in white given as glColor3ub(255, 255, 255).

#include <GL/glut.h>

static int clicado = 0;

static void desenha()
{
    if (clicado)
        glClearColor(0.0f, 0.5f, 0.0f, 0.0f);
    else
        glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(255, 255, 255);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    glutSwapBuffers();
}

static void mouse(int button, int state, int x, int y)
{
    (void)x;
    (void)y;
    if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN) {
        clicado = 1;
        glutPostRedisplay();
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(300, 300);
    glutCreateWindow("GLUT: Exercicio 3");
    glutDisplayFunc(desenha);
    glutMouseFunc(mouse);
    glutMainLoop();
    return 0;
}
