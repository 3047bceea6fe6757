/* Exercicio 8, written otherwise: in C, the angle taken from the time since
   the start at each tick of a 25 ms timer, 60 degrees a second. */
#include <GL/glut.h>
#include <math.h>

static double angle;

static void draw(void)
{
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glRotated(angle, 0, 0, 1);
    glColor3ub(255, 255, 255);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    glPopMatrix();
    glutSwapBuffers();
}

static void on_timer(int unused)
{
    (void)unused;
    angle = fmod(60.0 * glutGet(GLUT_ELAPSED_TIME) / 1000.0, 360.0);
    glutPostRedisplay();
    glutTimerFunc(25, on_timer, 0);
}

int main(int argc, char *argv[])
{
    glutInit(&argc, argv);
    glutInitWindowSize(500, 500);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutCreateWindow("GLUT: Exercicio 8");
    glClearColor(0, 0, 0, 1);
    glutDisplayFunc(draw);
    glutTimerFunc(25, on_timer, 0);
    glutMainLoop();
    return 0;
}
