// The colours as bytes, glColor3ub, and no glShadeModel call: smooth
// shading is OpenGL's default.

#include <GL/glut.h>

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glColor3ub(255, 0, 0);
    glVertex2f(-0.8f, -0.8f);
    glColor3ub(0, 255, 0);
    glVertex2f(0.8f, -0.8f);
    glColor3ub(0, 0, 255);
    glVertex2f(0.8f, 0.8f);
    glColor3ub(255, 255, 0);
    glVertex2f(-0.8f, 0.8f);
    glEnd();
    glFlush();
}

static void redimensiona(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-1.0, 1.0, -1.0, 1.0);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(400, 400);
    glutCreateWindow("GLUT: Exercicio 4");
    glutDisplayFunc(desenha);
    glutReshapeFunc(redimensiona);
    glutMainLoop();
    return 0;
}
