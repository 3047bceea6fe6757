// Exercicio 9 with one fault: the square moves a step each frame, not
// with the time, so it runs at the speed of the machine.

#include <GL/glut.h>

#include <cmath>

static const float start_x = -0.75f;    // where the square's centre starts
static const float units_per_s = 0.5f;  // of the world's -1..1
static const float half_side = 0.125f;
static float centre_x = start_x;

static void display()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(centre_x - half_side, -half_side);
    glVertex2f(centre_x + half_side, -half_side);
    glVertex2f(centre_x + half_side, half_side);
    glVertex2f(centre_x - half_side, half_side);
    glEnd();
    glutSwapBuffers();
}

// Back to the start once it is past the right edge, every 7 s.
static void idle()
{
    centre_x += 0.01f;
    if (centre_x > 1.0f + half_side)
        centre_x = start_x;
    glutPostRedisplay();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 9");
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutMainLoop();
    return 0;
}
