// Facts the host registers for the page besides the command bridge. Our
// WebKitGTK host injects them as a frozen object before any page script runs;
// another platform fills the same seam its own way.
export interface HostPlatform {
  appVersion(): Promise<string>;
}

type PlatformFacts = { appVersion?: unknown };
type PlatformWindow = { __kavrolPlatform?: PlatformFacts };

// The host's platform facilities, or null outside the host.
export function hostPlatform(): HostPlatform | null {
  const facts = (globalThis as unknown as PlatformWindow).__kavrolPlatform;
  if (!facts) return null;
  return {
    async appVersion(): Promise<string> {
      if (typeof facts.appVersion !== 'string' || facts.appVersion === '') throw new Error('no application version');
      return facts.appVersion;
    },
  };
}
