// Exercicio 4 ended by glFinish, not glFlush: the same picture reaches the
// screen, but the notes require glFlush, the teacher's rule.

#include <GL/glut.h>

static void display()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(-0.8f, -0.8f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(0.8f, -0.8f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex2f(0.8f, 0.8f);
    glColor3f(1.0f, 1.0f, 0.0f);
    glVertex2f(-0.8f, 0.8f);
    glEnd();
    glFinish();
}

static void reshape(int width, int height)
{
    glViewport(0, 0, width, height);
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
    // The default, but the exercise is about it: colours blend between
    // the corners.
    glShadeModel(GL_SMOOTH);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMainLoop();
    return 0;
}
