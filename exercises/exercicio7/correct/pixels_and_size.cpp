// Each click kept as GLUT gives it, in pixels, with the window's size at
// that moment; the fraction worked out in doubles only when it is drawn.

#include <GL/glut.h>
#include <vector>

struct Click {
    int x, y, w, h;
};

static std::vector<Click> clicks;
static int win_w, win_h;

static void display()
{
    glClearColor(0.0, 0.0, 0.0, 0.0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(255, 0, 0);
    glPointSize(6);
    glBegin(GL_POINTS);
    for (const Click &c : clicks)
        glVertex2d(double(c.x) / c.w, double(c.h - c.y) / c.h);
    glEnd();
    glFlush();
}

static void reshape(int w, int h)
{
    win_w = w;
    win_h = h;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void mouse(int button, int state, int x, int y)
{
    if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN && win_w > 0 && win_h > 0) {
        clicks.push_back({x, y, win_w, win_h});
        glutPostRedisplay();
    }
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(500, 300);
    glutCreateWindow("GLUT: Exercicio 7");
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutMainLoop();
    return 0;
}
