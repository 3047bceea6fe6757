#!/bin/bash
# Moodle VPL's evaluation script for exercicio1: VPL runs it in its jail,
# in the folder of the submission's files, and then runs the vpl_execution
# that it writes. The jail server must have this project built in
# /opt/exercicio1 (EXERCICIO1 elsewhere), as root: make conform once there,
# or the autograder's setup.sh. The grade is the rubric's score scaled to
# the activity's, which VPL gives as VPL_GRADEMIN and VPL_GRADEMAX.
cat >vpl_execution <<'SCRIPT'
#!/bin/bash
project=${EXERCICIO1:-/opt/exercicio1}
sources=$(ls ./*.c ./*.cpp ./*.cc ./*.cxx 2>/dev/null | head -2)
if [ "$(printf '%s\n' "$sources" | grep -c .)" -ne 1 ]; then
  echo "Comment :=>>Submit the one C or C++ file of the exercise."
  echo "Grade :=>> ${VPL_GRADEMIN:-0}"
  exit 0
fi
# The checker as built there, its report in the jail's folder; only VPL's
# lines reach the standard output, the rest goes to stderr.
"$project/build/tools/conform" "$PWD/conformance" --format vpl \
  --rubric "${RUBRIC:-$project/tools/conform/rubric.json}" --source "$PWD/${sources#./}"
SCRIPT
chmod +x vpl_execution
