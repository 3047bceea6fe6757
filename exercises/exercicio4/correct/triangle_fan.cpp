// The square as a GL_TRIANGLE_FAN from the bottom-left corner: the same
// two triangles, split along the same diagonal, as GL_QUADS gives.

#include <GL/glut.h>

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLE_FAN);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(-0.8f, -0.8f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(0.8f, -0.8f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex2f(0.8f, 0.8f);
    glColor3f(1.0f, 1.0f, 0.0f);
    glVertex2f(-0.8f, 0.8f);
    glEnd();
    glFlush();
}

static void redimensiona(int largura, int altura)
{
    glViewport(0, 0, largura, altura);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-1.0, 1.0, -1.0, 1.0);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(400, 400);
    glutCreateWindow("GLUT: Exercicio 4");
    glShadeModel(GL_SMOOTH);
    glutDisplayFunc(desenha);
    glutReshapeFunc(redimensiona);
    glutMainLoop();
    return 0;
}
