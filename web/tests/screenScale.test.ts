import { describe, expect, it } from 'vitest';
import { applyScreenScale } from '../src/shell/screenScale';

// The root element as far as the zoom touches it.
function root() {
  const style = new Map<string, string>();
  const attributes = new Map<string, string>();
  const element = {
    style: {
      setProperty: (k: string, v: string) => style.set(k, v),
      removeProperty: (k: string) => style.delete(k),
    },
    setAttribute: (k: string, v: string) => attributes.set(k, v),
    removeAttribute: (k: string) => attributes.delete(k),
  };
  const cssZoom = () => [
    style.get('zoom') ?? null,
    style.get('--bk-zoom') ?? null,
    attributes.get('data-bk-zoom') ?? null,
  ];
  return { element: element as unknown as HTMLElement, cssZoom };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('screen scale', () => {
  it('without a host view: a CSS zoom published for height rules, none at 100 %', () => {
    const r = root();
    applyScreenScale(r.element, 78, {});
    expect(r.cssZoom()).toEqual(['0.78', '0.78', '78']);
    applyScreenScale(r.element, 100, {});
    expect(r.cssZoom()).toEqual([null, null, null]);
  });

  it("the host view's own zoom replaces the CSS one, which comes back when the view fails", async () => {
    const r = root();
    applyScreenScale(r.element, 78, {});
    const asked: number[] = [];
    applyScreenScale(r.element, 85, { setZoom: async (p) => asked.push(p) });
    await settle();
    expect([asked, r.cssZoom()]).toEqual([[85], [null, null, null]]);
    applyScreenScale(r.element, 90, { setZoom: () => Promise.reject(new Error('no view')) });
    await settle();
    expect(r.cssZoom()).toEqual(['0.9', '0.9', '90']);
  });

  it('a late failure of an earlier scale leaves the later one alone', async () => {
    const r = root();
    let fail: (e: Error) => void = () => {};
    applyScreenScale(r.element, 78, { setZoom: () => new Promise((_, reject) => (fail = reject)) });
    applyScreenScale(r.element, 85, { setZoom: async () => null });
    fail(new Error('too late'));
    await settle();
    expect(r.cssZoom()).toEqual([null, null, null]);
  });
});
