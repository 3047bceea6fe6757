// The triangle's vertices in a rotated order, green, blue, red, each with
// its own colour, so that the blend is the same.

#include <GL/glut.h>

#include <cstdlib>

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.3f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(9.0f, 1.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex2f(5.0f, 9.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(1.0f, 1.0f);
    glEnd();
    glFlush();
}

static void redimensiona(int largura, int altura)
{
    glViewport(0, 0, largura, altura);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 10.0, 0.0, 10.0);
}

static void teclado(unsigned char tecla, int /*x*/, int /*y*/)
{
    if (tecla == 'q')
        std::exit(0);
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
