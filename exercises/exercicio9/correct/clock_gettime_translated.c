/* Exercicio 9, written otherwise: in C, the time from clock_gettime, the
   square moved with glTranslatef. */
#define _POSIX_C_SOURCE 199309L /* clock_gettime */
#include <GL/glut.h>
#include <math.h>
#include <time.h>

static struct timespec start;
static float x = -0.75f;

static double seconds_since_start(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
}

static void display(void)
{
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(x, 0.0f, 0.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glRectf(-0.125f, -0.125f, 0.125f, 0.125f);
    glutSwapBuffers();
}

static void idle(void)
{
    x = -0.75f + (float)fmod(0.5 * seconds_since_start(), 3.5);
    glutPostRedisplay();
}

int main(int argc, char **argv)
{
    clock_gettime(CLOCK_MONOTONIC, &start);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 9");
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutMainLoop();
    return 0;
}
