// The square as a GL_POLYGON from the top-right corner, and the
// projection's half-widths worked out before a single glOrtho call.

#include <GL/glut.h>

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_POLYGON);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glEnd();
    glFlush();
}

static void redimensiona(int largura, int altura)
{
    if (altura == 0)
        altura = 1;
    const double razao = (double)largura / altura;
    double meiaLargura = 1.0, meiaAltura = 1.0;
    if (razao >= 1.0)
        meiaLargura = razao;
    else
        meiaAltura = 1.0 / razao;

    glViewport(0, 0, largura, altura);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-meiaLargura, meiaLargura, -meiaAltura, meiaAltura, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 5");
    glutDisplayFunc(desenha);
    glutReshapeFunc(redimensiona);
    glutMainLoop();
    return 0;
}
