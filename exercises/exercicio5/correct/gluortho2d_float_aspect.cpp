// gluOrtho2D with the aspect as a float, the tall window's case tested
// first, and the square drawn by glRectf.

#include <GL/glut.h>

static void desenha()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    glFlush();
}

static void redimensiona(int w, int h)
{
    if (h == 0)
        h = 1;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float razao = (float)w / (float)h;
    if (w < h)
        gluOrtho2D(-1.0, 1.0, -1.0 / razao, 1.0 / razao);
    else
        gluOrtho2D(-1.0 * razao, 1.0 * razao, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 5");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glutDisplayFunc(desenha);
    glutReshapeFunc(redimensiona);
    glutMainLoop();
    return 0;
}
