// Exercicio 8 with one fault: an idle function that asks for a redisplay
// beside the timer, so the program draws without end, as fast as it can.

#include <GL/glut.h>

static const unsigned period_ms = 50;
static const float degrees_per_tick = 3.0f;
static float angle = 0.0f;

static void display()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glutSwapBuffers();
}

static void tick(int)
{
    angle += degrees_per_tick;
    if (angle >= 360.0f)
        angle -= 360.0f;
    glutPostRedisplay();
    glutTimerFunc(period_ms, tick, 0);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 8");
    glutDisplayFunc(display);
    glutTimerFunc(period_ms, tick, 0);
    glutIdleFunc(glutPostRedisplay);
    glutMainLoop();
    return 0;
}
