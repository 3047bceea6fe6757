// The projection set once in inicializa(), with no reshape callback:
// GLUT's own keeps the viewport over the whole window; q read in a switch.

#include <GL/glut.h>

#include <cstdlib>

static void inicializa()
{
    glClearColor(0.0f, 0.0f, 0.3f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 10.0, 0.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
}

static void desenha()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(1.0f, 1.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(9.0f, 1.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex2f(5.0f, 9.0f);
    glEnd();
    glFlush();
}

static void teclado(unsigned char tecla, int, int)
{
    switch (tecla) {
    case 'q':
        std::exit(0);
    default:
        break;
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(400, 300);
    glutInitWindowPosition(100, 50);
    glutCreateWindow("GLUT: Exercicio 2");
    inicializa();
    glutDisplayFunc(desenha);
    glutKeyboardFunc(teclado);
    glutMainLoop();
    return 0;
}
