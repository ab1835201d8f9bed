// Lint rules for the page (TypeScript, with type information), hub-dev and the
// JavaScript test and tool scripts. Run with `npm run lint`.
import js from '@eslint/js';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const UNUSED = { argsIgnorePattern: '^_', ignoreRestSiblings: true, caughtErrors: 'none' };

export default tseslint.config(
  {
    ignores: [
      '**/node_modules/',
      'build/',
      'data/',
      'third_party/',
      'web/dist/',
      'web/src/core/generated/',
      '**/test-results/',
      'playwright-report/',
    ],
  },
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  js.configs.recommended,
  {
    rules: {
      // `x == null` is the one loose comparison kept: it means "null or undefined".
      eqeqeq: ['error', 'always', { null: 'ignore' }],
      // A leading underscore marks an argument a signature needs but the body does not use;
      // `const { secret, ...rest } = x` drops a field on purpose.
      'no-unused-vars': ['error', UNUSED],
    },
  },

  // The page: TypeScript checked with its own tsconfig files.
  {
    files: ['web/**/*.{ts,tsx}'],
    extends: [tseslint.configs.recommended],
    languageOptions: {
      globals: globals.browser,
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      'no-unused-vars': 'off',
      '@typescript-eslint/no-unused-vars': ['error', UNUSED],
      '@typescript-eslint/no-floating-promises': 'error',
      '@typescript-eslint/no-misused-promises': ['error', { checksVoidReturn: false }],
    },
  },
  // The shipped page writes to the diagnostic log, never to the console.
  {
    files: ['web/src/**/*.{ts,tsx}'],
    rules: { 'no-console': 'error' },
  },

  // Node programs: hub-dev, the scripts, the tools, the window tests and the benchmarks.
  {
    files: ['**/*.mjs'],
    languageOptions: { globals: globals.node },
  },
  // The benchmarks also hand functions to the browser (page.evaluate).
  {
    files: ['web/bench/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  // hub-dev's admin page runs in the browser.
  {
    files: ['hub-dev/admin-page/**/*.js'],
    languageOptions: { globals: globals.browser },
  },
);
