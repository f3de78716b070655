/*
 * Undo and redo over at most three copies of the document, each stored as a stream of item
 * records. Slot 0 holds the newest snapshot, m_undoPos is the slot currently shown, and
 * m_undoDepth is how far back Undo may go. A snapshot is expected after each change. Undo and Redo
 * only move m_undoPos and rebuild the document from that slot through Restore, which clears the
 * document first.
 */
#include "hfedit/UndoHistory.h"

#include "hfdesigner/ItemRecord.h"

namespace deskmate::hfedit {

UndoHistory::Slot UndoHistory::Copy(const hfdesigner::HfDocument& document) {
    Slot slot;
    for (const auto& item : document.Items()) hfdesigner::WriteItemRecord(*item, slot);
    return slot;
}

// `slot` is not range-checked here. Undo and Redo pass m_undoPos, which they keep between 0 and
// m_undoDepth, and m_undoDepth is at most 2.
void UndoHistory::Restore(int slot, hfdesigner::HfDocument& document) const {
    // Records we wrote ourselves read back whole.
    hfdesigner::ItemRecords records =
        hfdesigner::ReadItemRecords(m_slots[static_cast<std::size_t>(slot)]);
    document.Clear();
    for (auto& item : records.items) document.Append(std::move(item));
}

void UndoHistory::TakeSnapshot(const hfdesigner::HfDocument& document) {
    // After an undo, the shown state becomes the new base and redo is given up. For example, at
    // position 1, slot 1 is copied into slot 0, so after the shift below it sits in slot 1, just
    // under the new snapshot.
    if (m_undoPos > 0) {
        m_slots[0] = m_slots[static_cast<std::size_t>(m_undoPos)];
        m_undoDepth = 0;
        m_undoPos = 0;
    }
    m_slots[2] = std::move(m_slots[1]);
    m_slots[1] = std::move(m_slots[0]);
    m_slots[0] = Copy(document);
    // Capped at 2 because only two older slots exist behind slot 0.
    if (m_undoDepth < 2) ++m_undoDepth;
    m_undoPos = 0;
}

void UndoHistory::Restart(const hfdesigner::HfDocument& document) {
    TakeSnapshot(document);
    // Keeps the current state in slot 0, but with depth 0 Undo cannot go back past it.
    m_undoPos = 0;
    m_undoDepth = 0;
}

void UndoHistory::Clear() {
    for (Slot& slot : m_slots) slot.clear();
    m_undoPos = 0;
    m_undoDepth = 0;
}

bool UndoHistory::Undo(hfdesigner::HfDocument& document) {
    // With depth 2, Undo succeeds twice (position 1, then 2) and a third call returns false.
    if (m_undoPos >= m_undoDepth) return false;
    ++m_undoPos;
    Restore(m_undoPos, document);
    return true;
}

bool UndoHistory::Redo(hfdesigner::HfDocument& document) {
    if (m_undoPos <= 0) return false;
    --m_undoPos;
    Restore(m_undoPos, document);
    return true;
}

}  // namespace deskmate::hfedit
