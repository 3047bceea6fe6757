// The projection turned upside down, gluOrtho2D(0, 1, 1, 0), so that y
// grows downwards as GLUT counts it, and each point kept as y / h unflipped.

#include <GL/glut.h>
#include <vector>

static std::vector<GLfloat> xs, ys;
static int largura = 500, altura = 300;

static void desenha()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_POINTS);
    for (size_t i = 0; i < xs.size(); ++i)
        glVertex2f(xs[i], ys[i]);
    glEnd();
    glFlush();
}

static void redimensiona(int w, int h)
{
    largura = w;
    altura = h;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 1.0, 1.0, 0.0);
    glMatrixMode(GL_MODELVIEW);
}

static void mouse(int botao, int estado, int x, int y)
{
    if (botao != GLUT_LEFT_BUTTON || estado != GLUT_DOWN)
        return;
    xs.push_back((GLfloat)x / (GLfloat)largura);
    ys.push_back((GLfloat)y / (GLfloat)altura);
    glutPostRedisplay();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(500, 300);
    glutCreateWindow("GLUT: Exercicio 7");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glPointSize(6.0f);
    glutDisplayFunc(desenha);
    glutReshapeFunc(redimensiona);
    glutMouseFunc(mouse);
    glutMainLoop();
    return 0;
}
