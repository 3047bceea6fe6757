// The square as a GL_POLYGON, its corners listed from the top-right one,
// with the projection set in inicializa() and GLUT's own reshape.

#include <GL/glut.h>

static void inicializa()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
}

static void desenha()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_POLYGON);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex2f(0.8f, 0.8f);
    glColor3f(1.0f, 1.0f, 0.0f);
    glVertex2f(-0.8f, 0.8f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(-0.8f, -0.8f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(0.8f, -0.8f);
    glEnd();
    glFlush();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(400, 400);
    glutCreateWindow("GLUT: Exercicio 4");
    inicializa();
    glutDisplayFunc(desenha);
    glutMainLoop();
    return 0;
}
