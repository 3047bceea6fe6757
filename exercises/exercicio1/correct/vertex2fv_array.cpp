// The points kept in an array and sent with glVertex2fv in a loop; the
// colour given as bytes, glColor3ub(0, 0, 0).

#include <GL/glut.h>

static const GLfloat pontos[3][2] = {
    {-0.5f, -0.5f},
    {-0.5f, 0.5f},
    {0.5f, 0.5f},
};

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(0, 0, 0);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-2.0, 2.0, -2.0, 2.0);

    glBegin(GL_POINTS);
    for (int i = 0; i < 3; i++)
        glVertex2fv(pontos[i]);
    glEnd();
    glFlush();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_SINGLE);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 1");
    glutDisplayFunc(desenha);
    glutMainLoop();
    return 0;
}
