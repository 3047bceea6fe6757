// Exercicio 6, with a fault: Exercise 1's title, which is no other
// exercise's.

#include <GL/glut.h>
#include <cstdlib>

static GLfloat red = 1.0f, green = 1.0f, blue = 1.0f;

static void set_colour(GLfloat r, GLfloat g, GLfloat b)
{
    red = r;
    green = g;
    blue = b;
}

static void display()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(red, green, blue);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glFlush();
}

static void keyboard(unsigned char key, int /*x*/, int /*y*/)
{
    if (key == 'r') {
        set_colour(1.0f, 0.0f, 0.0f);
        glutPostRedisplay();
    } else if (key == 'g') {
        set_colour(0.0f, 1.0f, 0.0f);
        glutPostRedisplay();
    } else if (key == 'b') {
        set_colour(0.0f, 0.0f, 1.0f);
        glutPostRedisplay();
    } else if (key == 'q' || key == 27) {
        exit(0);
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(400, 400);
    glutCreateWindow("GLUT: Exercicio 1");
    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard);
    glutMainLoop();
    return 0;
}
