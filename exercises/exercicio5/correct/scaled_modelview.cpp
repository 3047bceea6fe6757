// The projection left at -1..1 and the aspect undone on the modelview,
// by glScalef on the longer axis, recomputed in each frame from the size.

#include <GL/glut.h>

static void desenha()
{
    const float w = static_cast<float>(glutGet(GLUT_WINDOW_WIDTH));
    const float h = static_cast<float>(glutGet(GLUT_WINDOW_HEIGHT));

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (w >= h)
        glScalef(h / w, 1.0f, 1.0f);
    else if (h > 0.0f)
        glScalef(1.0f, w / h, 1.0f);

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(255, 255, 255);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glFlush();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 5");
    glutDisplayFunc(desenha);
    glutMainLoop();
    return 0;
}
