// The application frame. Screens plug in here as they are built.
import { coreVersion } from './core/core';
import { taxInclusive } from './core/money';

export function App() {
  return (
    <main>
      <h1>Kavrol POS</h1>
      <p>
        <span>v</span>
        <span data-testid="core-version">{coreVersion()}</span>
      </p>
      {/* A value computed by the core, so a glance shows the rules are loaded. */}
      <p hidden data-testid="core-check">
        {taxInclusive(12_375_000, 1_200)}
      </p>
    </main>
  );
}
