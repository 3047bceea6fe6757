// Exercicio 9: a white square that slides from left to right, half the
// world's width a second, moved by an idle function that reads the time
// since the start (glutGet(GLUT_ELAPSED_TIME)): the same motion on any
// machine, however many frames it draws.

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
    const float seconds = static_cast<float>(glutGet(GLUT_ELAPSED_TIME)) / 1000.0f;
    const float travel = 2.0f * (1.0f - start_x);
    centre_x = start_x + std::fmod(units_per_s * seconds, travel);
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
