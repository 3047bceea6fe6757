// The colours in a table, picked by index in a switch on the key and given
// by glColor3fv; the redisplay asked once, after the switch.

#include <GL/glut.h>
#include <cstdlib>

static const GLfloat cores[4][3] = {
    {1.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 1.0f},
};
static int cor = 0;

static void desenha()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3fv(cores[cor]);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glFlush();
}

static void teclado(unsigned char tecla, int, int)
{
    switch (tecla) {
    case 'r':
        cor = 1;
        break;
    case 'g':
        cor = 2;
        break;
    case 'b':
        cor = 3;
        break;
    case 'q':
    case 27:
        exit(0);
    default:
        return; // nothing changed, nothing to draw again
    }
    glutPostRedisplay();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(400, 400);
    glutCreateWindow("GLUT: Exercicio 6");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glutDisplayFunc(desenha);
    glutKeyboardFunc(teclado);
    glutMainLoop();
    return 0;
}
