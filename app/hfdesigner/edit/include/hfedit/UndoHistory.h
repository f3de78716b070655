#pragma once
// The designer's two-step undo: three snapshots of the document's items (slot 0 the newest),
// each kept in the items' file record form, so an undone document is a deep copy read back
// exactly as a file would give it.

#include <array>
#include <cstdint>
#include <vector>

#include "hfdesigner/HfDocument.h"

namespace deskmate::hfedit {

class UndoHistory {
  public:
    static constexpr int kSlots = 3;

    // After every change: a change made after undoing drops the undone steps first.
    void TakeSnapshot(const hfdesigner::HfDocument& document);
    // A document just opened or created: its state is the only one, nothing to undo.
    void Restart(const hfdesigner::HfDocument& document);
    void Clear();

    bool CanUndo() const { return m_undoPos != m_undoDepth; }
    bool CanRedo() const { return m_undoPos > 0; }
    // Replace the document's items with the snapshot one step back / forward. False (document
    // untouched) when there is none.
    bool Undo(hfdesigner::HfDocument& document);
    bool Redo(hfdesigner::HfDocument& document);

    int UndoPos() const { return m_undoPos; }
    int UndoDepth() const { return m_undoDepth; }

  private:
    using Slot = std::vector<std::uint8_t>;
    static Slot Copy(const hfdesigner::HfDocument& document);
    void Restore(int slot, hfdesigner::HfDocument& document) const;

    std::array<Slot, kSlots> m_slots;
    int m_undoPos = 0;
    int m_undoDepth = 0;
};

}  // namespace deskmate::hfedit
