// Exercicio 9, written otherwise: the time from std::chrono, read where
// the square is drawn; the idle function only asks for the next frame.
#include <GL/freeglut.h>

#include <chrono>
#include <utility>
#include <cmath>

namespace {
const auto started = std::chrono::steady_clock::now();

void draw()
{
    const std::chrono::duration<float> since = std::chrono::steady_clock::now() - started;
    const float x = -0.75f + std::fmod(0.5f * since.count(), 3.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glColor3ub(255, 255, 255);
    for (const auto &[dx, dy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
        glVertex2f(x + dx * 0.125f, dy * 0.125f);
    glEnd();
    glutSwapBuffers();
}
} // namespace

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(500, 500);
    glutCreateWindow("GLUT: Exercicio 9");
    glutDisplayFunc(draw);
    glutIdleFunc([] { glutPostRedisplay(); });
    glutMainLoop();
}
