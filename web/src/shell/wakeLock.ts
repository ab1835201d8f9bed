// Keeps a phone's screen on while it shows an order. Where the platform has no
// wake lock, or refuses, nothing happens.
export interface WakeLockSentinelLike {
  release(): Promise<void>;
}

export interface WakeLockLike {
  request(type: 'screen'): Promise<WakeLockSentinelLike>;
}

export function wakeLockWanted(form: 'phone' | 'tablet', screen: string, activeOrder: boolean): boolean {
  return form === 'phone' && screen === 'order' && activeOrder;
}

// Requests the lock; the answer releases it, also when it is called before the
// platform has granted it.
export function holdWakeLock(wakeLock: WakeLockLike | undefined): () => void {
  let released = false;
  let sentinel: WakeLockSentinelLike | null = null;
  wakeLock
    ?.request('screen')
    .then((s) => {
      if (released) void s.release().catch(() => {});
      else sentinel = s;
    })
    .catch(() => {});
  return () => {
    released = true;
    void sentinel?.release().catch(() => {});
    sentinel = null;
  };
}
