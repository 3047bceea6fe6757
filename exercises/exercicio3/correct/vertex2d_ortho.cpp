// Doubles, glVertex2d, and the default view said out loud:
// gluOrtho2D(-1, 1, -1, 1) on a reset projection.

#include <GL/glut.h>

static bool verde = false;

static void desenha()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (verde)
        glClearColor(0.0, 0.5, 0.0, 0.0);
    else
        glClearColor(0.5, 0.5, 0.5, 0.0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3d(1.0, 1.0, 1.0);
    glBegin(GL_QUADS);
    glVertex2d(-0.5, -0.5);
    glVertex2d(0.5, -0.5);
    glVertex2d(0.5, 0.5);
    glVertex2d(-0.5, 0.5);
    glEnd();
    glutSwapBuffers();
}

static void mouse(int botao, int estado, int, int)
{
    if (botao == GLUT_LEFT_BUTTON && estado == GLUT_DOWN) {
        verde = true;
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
