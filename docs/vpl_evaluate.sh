#!/bin/bash
# Moodle VPL's evaluation script for exercicio1: VPL runs it in its jail,
# in the folder of the submission's files, and then runs the vpl_execution
# that it writes. The jail server must have this project built in
# /opt/exercicio1 (EXERCICIO1 elsewhere), as root: make conform once there,
# or the autograder's setup.sh. The grade is the rubric's score scaled to
# the activity's, which VPL gives as VPL_GRADEMIN and VPL_GRADEMAX. The
# students read it in CONFORM_LANG: en, or pt_BR as below.
cat >vpl_execution <<'SCRIPT'
#!/bin/bash
project=${EXERCICIO1:-/opt/exercicio1}
export CONFORM_LANG=${CONFORM_LANG:-pt_BR}
rubric=()
if [ -n "${RUBRIC:-}" ]; then rubric=(--rubric "$RUBRIC"); fi
# The checker as built there, its report in the jail's folder; only VPL's
# lines reach the standard output, the rest goes to stderr. The folder
# stands for the C or C++ file in it: where there is none, or more than
# one, the checker says so in the students' language, and grades nothing.
"$project/build/tools/conform" "$PWD/conformance" --format vpl "${rubric[@]}" --source .
SCRIPT
chmod +x vpl_execution
