// The view set in a reshape callback, glViewport plus
// glOrtho(-2, 2, -2, 2, -1, 1); display only clears and draws.

#include <GL/glut.h>

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(-0.5f, 0.5f);
    glVertex2f(0.5f, 0.5f);
    glEnd();
    glFlush();
}

// The whole window shows the same -2..2 square, stretched as it goes.
static void redimensiona(int largura, int altura)
{
    glViewport(0, 0, largura, altura);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2.0, 2.0, -2.0, 2.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_SINGLE);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 1");
    glutDisplayFunc(desenha);
    glutReshapeFunc(redimensiona);
    glutMainLoop();
    return 0;
}
