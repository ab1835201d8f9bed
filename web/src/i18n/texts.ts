// The screens' texts in the chosen language. Every visible text comes from the
// glossary through the core; plain terms are remembered per language so a
// redraw does not cross into the module again.
import { t as coreT, localName as coreLocalName, type LocalNames, type Locale, type TermParams } from '../core/locale';

export type Texts = {
  locale: Locale;
  t: (key: string, params?: TermParams) => string;
  name: (names: LocalNames) => string;
};

const plainCache = new Map<string, string>();

export function textsFor(locale: Locale): Texts {
  return {
    locale,
    t(key, params) {
      if (params) return coreT(key, locale, params);
      const id = `${locale}\u0000${key}`;
      let text = plainCache.get(id);
      if (text === undefined) {
        text = coreT(key, locale);
        plainCache.set(id, text);
      }
      return text;
    },
    name: (names) => coreLocalName(names, locale),
  };
}
