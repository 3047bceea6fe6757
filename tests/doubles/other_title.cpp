// Stands for a build whose window has another title.

#include <GL/glut.h>

static void display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 2");
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}
