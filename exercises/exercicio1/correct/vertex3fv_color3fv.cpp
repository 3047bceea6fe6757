// Points and colour from arrays: glVertex3fv for each point, glColor3fv
// for black.

#include <GL/glut.h>

static const GLfloat preto[3] = {0.0f, 0.0f, 0.0f};
static const GLfloat p1[3] = {-0.5f, -0.5f, 0.0f};
static const GLfloat p2[3] = {-0.5f, 0.5f, 0.0f};
static const GLfloat p3[3] = {0.5f, 0.5f, 0.0f};

static void desenha()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3fv(preto);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-2.0, 2.0, -2.0, 2.0);

    glBegin(GL_POINTS);
    glVertex3fv(p1);
    glVertex3fv(p2);
    glVertex3fv(p3);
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
