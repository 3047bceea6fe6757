// Colours as bytes, glColor3ub(255, 0, 0) and so on, and the vertices as
// whole numbers with glVertex2i.

#include <GL/glut.h>

#include <cstdlib>

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.3f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glColor3ub(255, 0, 0);
    glVertex2i(1, 1);
    glColor3ub(0, 255, 0);
    glVertex2i(9, 1);
    glColor3ub(0, 0, 255);
    glVertex2i(5, 9);
    glEnd();
    glFlush();
}

static void redimensiona(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 10.0, 0.0, 10.0);
}

static void teclado(unsigned char tecla, int, int)
{
    if (tecla == 'q')
        exit(0);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(400, 300);
    glutInitWindowPosition(100, 50);
    glutCreateWindow("GLUT: Exercicio 2");
    glutDisplayFunc(desenha);
    glutReshapeFunc(redimensiona);
    glutKeyboardFunc(teclado);
    glutMainLoop();
    return 0;
}
