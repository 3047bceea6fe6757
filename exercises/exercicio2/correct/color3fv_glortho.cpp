// The colours and vertices from arrays, glColor3fv and glVertex2fv in a
// loop, and the projection as glOrtho(0, 10, 0, 10, -1, 1).

#include <GL/glut.h>

#include <cstdlib>

static const GLfloat cores[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
static const GLfloat vertices[3][2] = {{1.0f, 1.0f}, {9.0f, 1.0f}, {5.0f, 9.0f}};

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.3f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; i++) {
        glColor3fv(cores[i]);
        glVertex2fv(vertices[i]);
    }
    glEnd();
    glFlush();
}

static void redimensiona(int largura, int altura)
{
    glViewport(0, 0, largura, altura);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 10.0, 0.0, 10.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
}

static void teclado(unsigned char tecla, int, int)
{
    if (tecla == 'q')
        std::exit(0);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE | GLUT_DEPTH);
    glutInitWindowSize(400, 300);
    glutInitWindowPosition(100, 50);
    glutCreateWindow("GLUT: Exercicio 2");
    glutDisplayFunc(desenha);
    glutReshapeFunc(redimensiona);
    glutKeyboardFunc(teclado);
    glutMainLoop();
    return 0;
}
