// The menu half of the order screen: the search field, the category rail and
// the dish cards (channel price, sold out with its reason, the count already
// on the order, the hint of a required choice). Where the stop list can be
// changed, a long press on a card opens it for that dish, sold out or not.
// A card shows the dish's picture once it is on the terminal, never waiting for it.
import { COURSE_CHOICES, type CourseChoice } from '../core/courses';
import { formatMoney } from '../core/locale';
import type { NavCategory } from '../core/floor';
import type { Texts } from '../i18n/texts';
import { useDishPictures } from '../menuImages/useDishPictures';
import type { DishCard } from '../orders/menu';
import { usePress } from './usePress';

export interface OrderMenuProps {
  texts: Texts;
  search: string;
  categories: NavCategory[];
  active: string | null;
  cards: DishCard[];
  // The course new dishes go to: "auto" is each dish's own course.
  course: CourseChoice;
  onCourse: (course: CourseChoice) => void;
  onSearch: (text: string) => void;
  onCategory: (id: string) => void;
  onDish: (id: string) => void;
  // A long press on a card; none where the stop list cannot be changed.
  onHold?: (id: string) => void;
}

export function OrderMenu({
  texts,
  search,
  categories,
  active,
  cards,
  course,
  onCourse,
  onSearch,
  onCategory,
  onDish,
  onHold,
}: OrderMenuProps) {
  const searching = search.trim().length > 0;
  const press = usePress({ tap: onDish, longPress: onHold });
  const pictureOf = useDishPictures();
  return (
    <section class="order-menu" aria-label={texts.t('menuTab')}>
      <input
        class="dish-search"
        type="search"
        placeholder={texts.t('searchDishes')}
        aria-label={texts.t('searchDishes')}
        value={search}
        onInput={(e) => onSearch((e.target as HTMLInputElement).value)}
      />
      <div class="course-picker" role="radiogroup" aria-label={texts.t('coursePicker')}>
        {COURSE_CHOICES.map((c) => (
          <button type="button" role="radio" key={c} aria-checked={course === c} onClick={() => onCourse(c)}>
            {c === 'auto' ? texts.t('courseAuto') : texts.t('course', { n: c })}
          </button>
        ))}
      </div>
      <nav class="category-rail">
        {categories.map((c) => (
          <button
            type="button"
            key={c.id}
            class={c.header ? 'category-header' : ''}
            style={{ paddingInlineStart: `${12 + c.depth * 12}px` }}
            aria-pressed={!searching && c.id === active}
            onClick={() => onCategory(c.id)}
          >
            {texts.name(c.name)}
          </button>
        ))}
      </nav>
      <div class="dish-grid" data-testid="dish-grid">
        {cards.length === 0 && searching && <p class="hint">{texts.t('searchEmpty')}</p>}
        {cards.map((d) => {
          const picture = pictureOf(d.id);
          return (
            <button
              type="button"
              key={d.id}
              class={picture ? 'dish-card has-picture' : 'dish-card'}
              data-dish={d.id}
              // A sold-out card still takes a long press; a tap on it adds nothing.
              disabled={d.soldOut && !onHold}
              aria-disabled={d.soldOut}
              aria-label={d.name}
              {...(onHold ? press.on(d.id) : { onClick: () => onDish(d.id) })}
            >
              {picture && <img class="dish-picture" src={picture} alt="" draggable={false} />}
              <span class="dish-name">{d.name}</span>
              {d.hint && <span class="dish-hint">{d.hint}</span>}
              {d.soldOut && (
                <span class="dish-soldout">
                  {d.soldOutReason ? `${texts.t('soldOut')} · ${d.soldOutReason}` : texts.t('soldOut')}
                </span>
              )}
              <span class="dish-price money">{formatMoney(d.price, texts.locale)}</span>
              {d.count > 0 && (
                <span class="dish-count" data-testid="dish-count">
                  {d.count}
                </span>
              )}
            </button>
          );
        })}
      </div>
    </section>
  );
}
