// q and Escape leave freeglut's main loop, set to return rather than exit,
// and main ends with status 0; the square as a GL_POLYGON.

#include <GL/freeglut.h>

static float cor[3] = {1.0f, 1.0f, 1.0f};

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3fv(cor);
    glBegin(GL_POLYGON);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glEnd();
    glFlush();
}

static void pinta(float r, float g, float b)
{
    cor[0] = r;
    cor[1] = g;
    cor[2] = b;
    glutPostRedisplay();
}

static void teclado(unsigned char tecla, int, int)
{
    switch (tecla) {
    case 'r':
        pinta(1.0f, 0.0f, 0.0f);
        break;
    case 'g':
        pinta(0.0f, 1.0f, 0.0f);
        break;
    case 'b':
        pinta(0.0f, 0.0f, 1.0f);
        break;
    case 'q':
    case 27:
        glutLeaveMainLoop();
        break;
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(400, 400);
    glutCreateWindow("GLUT: Exercicio 6");
    glutDisplayFunc(desenha);
    glutKeyboardFunc(teclado);
    glutMainLoop();
    return 0;
}
