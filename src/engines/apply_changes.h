// "Apply Changes": 1 progress dialog, 2 result variable, 3 install flag,
// 4 uninstall flag. In native mode it runs the operations collected for it
// or removes the product through its undo logs; the result variable gets
// "COMPLETE", "REBOOT", "CANCEL" or "ERROR".
#ifndef QUILLMARK_ENGINES_APPLY_CHANGES_H
#define QUILLMARK_ENGINES_APPLY_CHANGES_H

namespace qm {

class ScriptLine;

void ApplyChangesCommand(ScriptLine& line);

}  // namespace qm

#endif
