// Exercicio 3, with a fault: the click turns the ground green, but asks for
// no redisplay, so the window shows it only once something else exposes it.

#include <GL/glut.h>

static bool clicked = false;

static void display()
{
    if (clicked)
        glClearColor(0.0f, 0.5f, 0.0f, 0.0f);
    else
        glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glutSwapBuffers();
}

static void mouse(int button, int state, int /*x*/, int /*y*/)
{
    if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN) {
        clicked = true;
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(300, 300);
    glutCreateWindow("GLUT: Exercicio 3");
    glutDisplayFunc(display);
    glutMouseFunc(mouse);
    glutMainLoop();
    return 0;
}
