// Exercicio 7: each press of the left button adds a red point where the
// click lands, on a black ground; every point clicked so far is drawn. A
// point is kept as a fraction of the window's width and height, so that it
// keeps its place in the window when the window is resized.

#include <GL/glut.h>
#include <vector>

struct Point {
    GLfloat x, y;
};

static std::vector<Point> points;
static int width = 500, height = 300;

static void display()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 0.0f, 0.0f);
    glPointSize(6.0f);
    glBegin(GL_POINTS);
    for (const Point &p : points)
        glVertex2f(p.x, p.y);
    glEnd();
    glFlush();
}

static void reshape(int w, int h)
{
    width = w;
    height = h > 0 ? h : 1; // a window shrunk to nothing still divides
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, w, 0.0, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void mouse(int button, int state, int x, int y)
{
    if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN) {
        // GLUT counts y from the top, OpenGL from the bottom.
        points.push_back({static_cast<GLfloat>(x), static_cast<GLfloat>(height - y)});
        glutPostRedisplay();
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(500, 300);
    glutCreateWindow("GLUT: Exercicio 7");
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutMainLoop();
    return 0;
}
