// The window's size asked of GLUT in the mouse callback, with glutGet, and
// the points in a fixed array; a click past its end is not kept.

#include <GL/glut.h>

#define MAX_PONTOS 4096

static float pontos[MAX_PONTOS][2];
static int n_pontos = 0;

static void desenha()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    for (int i = 0; i < n_pontos; i++)
        glVertex2fv(pontos[i]);
    glEnd();
    glFlush();
}

static void redimensiona(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void mouse(int botao, int estado, int x, int y)
{
    if (botao == GLUT_LEFT_BUTTON && estado == GLUT_DOWN && n_pontos < MAX_PONTOS) {
        const float w = glutGet(GLUT_WINDOW_WIDTH);
        const float h = glutGet(GLUT_WINDOW_HEIGHT);
        pontos[n_pontos][0] = x / w;
        pontos[n_pontos][1] = (h - y) / h;
        n_pontos++;
        glutPostRedisplay();
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(500, 300);
    glutCreateWindow("GLUT: Exercicio 7");
    glClearColor(0, 0, 0, 0);
    glPointSize(6);
    glutDisplayFunc(desenha);
    glutReshapeFunc(redimensiona);
    glutMouseFunc(mouse);
    glutMainLoop();
    return 0;
}
