// The projection in pixels, y downwards as GLUT counts it, and each point
// kept as a fraction, scaled back to the window's size in each frame.

#include <GL/glut.h>
#include <vector>

struct Fraction {
    double fx, fy;
};

static std::vector<Fraction> points;
static int cur_w = 1, cur_h = 1;

static void display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 0.0f, 0.0f);
    glPointSize(6.0f);
    glBegin(GL_POINTS);
    for (const Fraction &p : points)
        glVertex2d(p.fx * cur_w, p.fy * cur_h);
    glEnd();
    glFlush();
}

static void reshape(int w, int h)
{
    cur_w = w;
    cur_h = h;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, w, h, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void mouse(int button, int state, int x, int y)
{
    if (button != GLUT_LEFT_BUTTON || state != GLUT_DOWN)
        return;
    points.push_back({static_cast<double>(x) / cur_w, static_cast<double>(y) / cur_h});
    glutPostRedisplay();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(500, 300);
    glutCreateWindow("GLUT: Exercicio 7");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutMainLoop();
    return 0;
}
