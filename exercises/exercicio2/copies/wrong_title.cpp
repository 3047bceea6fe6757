// Exercicio 2: a triangle of three colours, blended across it, on a dark
// blue ground. A reshape callback keeps the world of 0..10 on both axes over
// the whole window; q ends the program. The window, with a depth buffer,
// asks to be placed at (100, 50).

#include <GL/glut.h>

#include <cstdlib>

static void display()
{
    glClearColor(0.0f, 0.0f, 0.3f, 0.0f);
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

static void reshape(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 10.0, 0.0, 10.0);
}

static void keyboard(unsigned char key, int /*x*/, int /*y*/)
{
    if (key == 'q')
        std::exit(0);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(400, 300);
    glutInitWindowPosition(100, 50);
    glutCreateWindow("GLUT: Exercicio 1");
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutMainLoop();
    return 0;
}
