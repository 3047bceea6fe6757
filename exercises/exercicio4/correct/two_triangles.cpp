// Two GL_TRIANGLES that share the diagonal from the bottom-left corner to
// the top-right one, each corner with its own colour.

#include <GL/glut.h>

static const GLfloat cantos[4][2] = {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}};
static const GLfloat cores[4][3] = {
    {1.0f, 0.0f, 0.0f}, // vermelho
    {0.0f, 1.0f, 0.0f}, // verde
    {0.0f, 0.0f, 1.0f}, // azul
    {1.0f, 1.0f, 0.0f}, // amarelo
};

static void canto(int i)
{
    glColor3fv(cores[i]);
    glVertex2fv(cantos[i]);
}

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    canto(0);
    canto(1);
    canto(2);
    canto(0);
    canto(2);
    canto(3);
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
