// Rejections that found another way (sent back for approval): out of the
// journal, and acknowledged in the archive, which keeps every entry.
import type { ArchivedRejection, RejectedItem } from './syncRules';

export function settleRejections(
  journal: readonly RejectedItem[],
  archive: readonly ArchivedRejection[],
  eventIds: readonly string[],
): { journal: RejectedItem[]; archive: ArchivedRejection[] } {
  const settled = new Set(eventIds);
  return {
    journal: journal.filter((item) => !settled.has(item.event.id)),
    archive: archive.map((entry) => (settled.has(entry.event.id) ? { ...entry, acked: true } : entry)),
  };
}
