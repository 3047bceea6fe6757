// The square drawn by glRectf, its colour kept as bytes and given by
// glColor3ub; Escape named by its ASCII code in a constant.

#include <GL/glut.h>
#include <cstdlib>

static const unsigned char ESC = 27;
static GLubyte r = 255, g = 255, b = 255;

static void display()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(r, g, b);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    glFlush();
}

static void keyboard(unsigned char key, int x, int y)
{
    (void)x;
    (void)y;
    if (key == 'q' || key == ESC)
        exit(0);
    if (key != 'r' && key != 'g' && key != 'b')
        return;
    r = key == 'r' ? 255 : 0;
    g = key == 'g' ? 255 : 0;
    b = key == 'b' ? 255 : 0;
    glutPostRedisplay();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(400, 400);
    glutCreateWindow("GLUT: Exercicio 6");
    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard);
    glutMainLoop();
    return 0;
}
