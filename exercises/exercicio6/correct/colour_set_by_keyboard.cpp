// The colour kept by OpenGL itself: white set once after the window is
// made, and each colour key calls glColor3f, so display never sets one.

#include <GL/glut.h>
#include <cstdlib>

static void display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glFlush();
}

static void keyboard(unsigned char key, int, int)
{
    switch (key) {
    case 'r':
        glColor3f(1.0f, 0.0f, 0.0f);
        glutPostRedisplay();
        break;
    case 'g':
        glColor3f(0.0f, 1.0f, 0.0f);
        glutPostRedisplay();
        break;
    case 'b':
        glColor3f(0.0f, 0.0f, 1.0f);
        glutPostRedisplay();
        break;
    case 'q':
    case 27:
        exit(EXIT_SUCCESS);
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(400, 400);
    glutCreateWindow("GLUT: Exercicio 6");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard);
    glutMainLoop();
    return 0;
}
