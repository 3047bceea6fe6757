// The grey set once in main and the green by the mouse callback itself,
// so display only clears; the corners listed from the top right.

#include <GL/glut.h>

static void desenha()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glEnd();
    glutSwapBuffers();
}

static void mouse(int botao, int estado, int, int)
{
    switch (botao) {
    case GLUT_LEFT_BUTTON:
        if (estado == GLUT_DOWN) {
            glClearColor(0.0f, 0.5f, 0.0f, 0.0f);
            glutPostRedisplay();
        }
        break;
    default:
        break;
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(300, 300);
    glutCreateWindow("GLUT: Exercicio 3");
    glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    glutDisplayFunc(desenha);
    glutMouseFunc(mouse);
    glutMainLoop();
    return 0;
}
