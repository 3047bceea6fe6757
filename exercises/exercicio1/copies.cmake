# Exercise 1's faulty copies: main.cpp with one fault each, made at
# configure time by tests/CMakeLists.txt's exercicio1_copy (a program, built
# too) and exercicio1_copy_source (a source, built by make conform). Each
# must fail where its fault belongs and nowhere else; the class test runs
# them all (tests/conform_class_test.cpp).

# As the program would be without the one addition it makes.
exercicio1_copy(no_flush "    glFlush();\n" "")
exercicio1_copy(white_points_of_size_4 "glColor3f(0.0F, 0.0F, 0.0F);"
  "glColor3f(1.0F, 1.0F, 1.0F);\n    glPointSize(4.0F);")
exercicio1_copy(quits_on_a_key "    glutDisplayFunc(display);\n"
  "    glutDisplayFunc(display);\n    glutKeyboardFunc([](unsigned char, int, int) { exit(0); });\n")
# A frame's block is lost when the next frame takes the pointer.
exercicio1_copy(window_500_by_501 "glutInitWindowSize(500, 500)" "glutInitWindowSize(500, 501)")
exercicio1_copy(leaks_each_frame "static void display()\n{\n"
  "void *kept_block;\n\nstatic void display()\n{\n    kept_block = malloc(64 * 1024);\n")
# ... and a block lost once, in the first frame alone.
exercicio1_copy(leaks_once "static void display()\n{\n"
  "static void *volatile kept_once;\nstatic int frames_drawn;\n\nstatic void display()\n{\n    kept_once = ++frames_drawn == 1 ? malloc(1 << 20) : nullptr;\n")
# A branch on a block never written: an error of memcheck's, not a leak.
exercicio1_copy(reads_unwritten_memory "static void display()\n{\n"
  "static int *volatile unwritten;\n\nstatic void display()\n{\n    unwritten = static_cast<int *>(malloc(sizeof(int)));\n    if (*unwritten == 42)\n        glFinish();\n    free(unwritten);\n")
# The same file is C as well.
configure_file("${PROJECT_SOURCE_DIR}/main.cpp" "${COPIES_DIR}/main.c" COPYONLY)
exercicio1_copy_source(does_not_compile.cpp "glFlush();" "glFlush()")
# Habits of students' versions: a redisplay from an idle function, so that
# it never rests; a line of its own; an accent in the title.
exercicio1_copy(never_rests "    glutDisplayFunc(display);\n"
  "    glutDisplayFunc(display);\n    glutIdleFunc(glutPostRedisplay);\n")
exercicio1_copy(prints_ready "#include <GL/glut.h>" "#include <cstdio>\n#include <GL/glut.h>"
  "    glutMainLoop();\n" "    std::puts(\"ready\");\n    glutMainLoop();\n")
exercicio1_copy(accented_title "glutCreateWindow(\"GLUT: Exercicio 1\")" "glutCreateWindow(\"GLUT: Exercício 1\")")
exercicio1_copy(double_buffered "GLUT_RGBA | GLUT_SINGLE" "GLUT_RGBA | GLUT_DOUBLE"
  "    glFlush();\n" "    glutSwapBuffers();\n")
# Sources, built by make conform with their lines in the trace: a window
# that is flushed but double-buffered, and a projection of half the size.
exercicio1_copy_source(double_without_swap.cpp "GLUT_RGBA | GLUT_SINGLE" "GLUT_RGBA | GLUT_DOUBLE")
exercicio1_copy_source(ortho_of_one.cpp "gluOrtho2D(-2.0, 2.0, -2.0, 2.0)" "gluOrtho2D(-1.0, 1.0, -1.0, 1.0)")
set(EXERCICIO1_COPIES no_flush white_points_of_size_4 quits_on_a_key window_500_by_501 leaks_each_frame leaks_once
  reads_unwritten_memory never_rests prints_ready accented_title double_buffered)
