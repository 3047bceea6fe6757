// exercicio1: a 500 x 500 single-buffered GLUT window, cleared to black,
// with three black points in a fixed 2-D orthographic view.

#include <GL/glut.h> // also brings in GL/gl.h and GL/glu.h

// Called by GLUT whenever the window needs painting; redraws from scratch.
static void display()
{
    glClearColor(0.0F, 0.0F, 0.0F, 0.0F);
    glClear(GL_COLOR_BUFFER_BIT);

    // Black on black: the points are there, but not visible.
    glColor3f(0.0F, 0.0F, 0.0F);

    // Loading the identity first keeps the projection from piling up
    // across redisplays.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-2.0, 2.0, -2.0, 2.0);

    // Three corners of the unit square around the origin: bottom left, top
    // left, top right. The bottom-right corner is not drawn.
    glBegin(GL_POINTS);
    glVertex2f(-0.5F, -0.5F);
    glVertex2f(-0.5F, 0.5F);
    glVertex2f(0.5F, 0.5F);
    glEnd();

    // Single-buffered: there is no swap to push the frame out, and Mesa
    // keeps the commands queued until something flushes them.
    glFlush();
}

int main(int argc, char **argv)
{
    // GLUT takes out the options it knows (-display, -geometry, ...).
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_SINGLE);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 1");
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}
