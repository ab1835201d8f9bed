// Writes the colour roles and the design pixel into the page's head at build
// time, before any style sheet, so the first drawing already has its colours;
// and preloads the fonts' Latin and Cyrillic parts, so an installed phone has
// fetched (and its service worker kept) every part the three languages need.
import type { HtmlTagDescriptor, Plugin } from 'vite';
import { PHONE_WIDTH_QUERY } from '../shell/formFactor.ts';
import { defaultScale } from '../shell/preferences.ts';
import { BRAND, paletteCss } from './palette.ts';

// One design pixel: sizes are written for the screen at the default scale, so
// on a tablet (zoomed out by default) it is larger than a CSS pixel.
export function designPixelCss(): string {
  const tablet = defaultScale('tablet');
  const phone = defaultScale('phone');
  return `:root { --dp: calc(1px * ${phone} / ${tablet}); }\n@media ${PHONE_WIDTH_QUERY} { :root { --dp: 1px; } }\n`;
}

export function themeCss(): string {
  return paletteCss(BRAND) + designPixelCss();
}

// The bundled font files Uzbek (Latin), Russian and Uzbek Cyrillic draw with.
export const PRELOADED_FONT = /(^|\/)inter(-tight)?-(latin|latin-ext|cyrillic|cyrillic-ext)-wght-normal-[\w-]+\.woff2$/;

export function themePlugin(): Plugin {
  let base = '/';
  return {
    name: 'kavrol-theme',
    configResolved: (config) => void (base = config.base),
    transformIndexHtml: {
      order: 'post',
      handler(_html, ctx) {
        const tags: HtmlTagDescriptor[] = [
          { tag: 'style', attrs: { id: 'theme-roles' }, children: themeCss(), injectTo: 'head-prepend' },
        ];
        for (const file of Object.keys(ctx.bundle ?? {})
          .filter((f) => PRELOADED_FONT.test(f))
          .sort()) {
          tags.push({
            tag: 'link',
            attrs: { rel: 'preload', as: 'font', type: 'font/woff2', crossorigin: '', href: base + file },
            injectTo: 'head',
          });
        }
        return tags;
      },
    },
  };
}
